SELECT DISTINCT questionId FROM AnswerHistoryEntity ORDER BY id DESC LIMIT ?
