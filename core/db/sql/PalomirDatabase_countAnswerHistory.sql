SELECT COUNT(*) FROM AnswerHistoryEntity
