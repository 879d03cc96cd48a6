SELECT rowid, id, subjectId, licenses FROM QuestionEntity
WHERE subjectId = ?
