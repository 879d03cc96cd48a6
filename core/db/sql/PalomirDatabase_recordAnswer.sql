INSERT INTO AnswerHistoryEntity(questionId, wasCorrect, answeredAt) VALUES (?, ?, ?)
