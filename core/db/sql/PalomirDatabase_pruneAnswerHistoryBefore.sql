DELETE FROM AnswerHistoryEntity WHERE answeredAt < ?
