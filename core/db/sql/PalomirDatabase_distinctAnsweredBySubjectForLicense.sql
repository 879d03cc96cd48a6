SELECT q.subjectId                         AS subjectId,
       COUNT(DISTINCT h.questionId)        AS answered
FROM AnswerHistoryEntity h
JOIN QuestionEntity q ON q.id = h.questionId
WHERE instr(',' || q.licenses || ',', ',' || ? || ',') > 0
GROUP BY q.subjectId
