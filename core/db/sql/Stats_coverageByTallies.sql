-- Per subject: the questions of the licence ?1 (every question when NULL)
-- and how many of them have an answer, told by the per-question tallies.
SELECT q.subjectId AS subjectId,
       COUNT(*)    AS total,
       SUM(EXISTS (SELECT 1 FROM AnsweredQuestionEntity a WHERE a.questionId = q.id)) AS answered
FROM QuestionEntity q
WHERE ?1 IS NULL OR instr(',' || q.licenses || ',', ',' || ?1 || ',') > 0
GROUP BY q.subjectId
