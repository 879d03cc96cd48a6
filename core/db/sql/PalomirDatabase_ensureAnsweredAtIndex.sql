CREATE INDEX IF NOT EXISTS AnswerHistoryEntity_answeredAt ON AnswerHistoryEntity(answeredAt)
