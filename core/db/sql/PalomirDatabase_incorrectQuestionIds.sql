SELECT questionId FROM AnswerHistoryEntity
GROUP BY questionId
HAVING MAX(CASE WHEN wasCorrect = 0 THEN id END) = MAX(id)
ORDER BY MAX(id) DESC
LIMIT ?
