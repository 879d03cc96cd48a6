-- The answers from ?1 (ISO) on, off the covering answer-time index.
SELECT questionId, wasCorrect FROM AnswerHistoryEntity WHERE answeredAt >= ?1
