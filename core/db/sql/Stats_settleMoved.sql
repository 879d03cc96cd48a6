-- Moves the tallies of the questions listed as moved from the subject they
-- were tallied under to the one each has now ('' when no longer stored),
-- and empties the list. Costs a read of the moved questions' answers only.
INSERT INTO AnswerQuarterSubjectEntity(quarter, subjectId, answered, correct)
SELECT quarter, subjectId, SUM(n), SUM(c) FROM (
  SELECT substr(h.answeredAt, 1, 14) || CASE WHEN substr(h.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(h.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(h.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END AS quarter, COALESCE(q.subjectId, '') AS subjectId, 1 AS n, h.wasCorrect AS c
  FROM QuestionMovedEntity m
  CROSS JOIN AnsweredQuestionEntity a ON a.questionId = m.questionId
  LEFT JOIN QuestionEntity q ON q.id = m.questionId
  CROSS JOIN AnswerHistoryEntity h ON h.questionId = m.questionId
  WHERE a.subjectId IS NOT COALESCE(q.subjectId, '')
  UNION ALL
  SELECT substr(h.answeredAt, 1, 14) || CASE WHEN substr(h.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(h.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(h.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, a.subjectId, -1, -h.wasCorrect
  FROM QuestionMovedEntity m
  CROSS JOIN AnsweredQuestionEntity a ON a.questionId = m.questionId
  LEFT JOIN QuestionEntity q ON q.id = m.questionId
  CROSS JOIN AnswerHistoryEntity h ON h.questionId = m.questionId
  WHERE a.subjectId IS NOT COALESCE(q.subjectId, '')
)
GROUP BY quarter, subjectId
ON CONFLICT(quarter, subjectId) DO UPDATE SET answered = answered + excluded.answered, correct = correct + excluded.correct;

DELETE FROM AnswerQuarterSubjectEntity WHERE EXISTS (SELECT 1 FROM QuestionMovedEntity) AND answered <= 0;

UPDATE AnsweredQuestionEntity SET subjectId = COALESCE((SELECT subjectId FROM QuestionEntity WHERE id = AnsweredQuestionEntity.questionId), '')
WHERE questionId IN (
  SELECT m.questionId FROM QuestionMovedEntity m
  CROSS JOIN AnsweredQuestionEntity a ON a.questionId = m.questionId
  LEFT JOIN QuestionEntity q ON q.id = m.questionId
  WHERE a.subjectId IS NOT COALESCE(q.subjectId, ''));

DELETE FROM QuestionMovedEntity;
