SELECT id, questionId, wasCorrect FROM AnswerHistoryEntity
WHERE id < ?
ORDER BY id DESC
LIMIT ?
