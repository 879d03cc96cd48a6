SELECT q.subjectId                         AS subjectId,
       COUNT(*)                            AS answered
FROM QuestionEntity q
WHERE EXISTS (SELECT 1 FROM AnswerHistoryEntity h WHERE h.questionId = q.id)
GROUP BY q.subjectId
