INSERT OR REPLACE INTO SubjectStatsEntity(subjectId, answered, correct) VALUES (?, ?, ?)
