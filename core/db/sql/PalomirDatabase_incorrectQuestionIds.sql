SELECT h.questionId FROM AnswerHistoryEntity h
WHERE h.wasCorrect = 0
AND h.id = (SELECT MAX(id) FROM AnswerHistoryEntity WHERE questionId = h.questionId)
ORDER BY h.id DESC
LIMIT ?
