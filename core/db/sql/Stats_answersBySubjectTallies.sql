-- Answers and correct ones per subject from ?1 (the since text) on, off the
-- per-subject quarter-hour tallies: the rows before ?2 (the quarter-hour
-- edge after ?1) one by one under their question's subject, every quarter
-- from ?2 on as tallied, and the answers of questions moved since they were
-- tallied taken from the subject they were tallied under to the one they
-- have now. Answers to questions no longer stored come out under ''.
SELECT subjectId, answered, correct FROM AnswerQuarterSubjectEntity WHERE quarter >= ?2
UNION ALL
SELECT q.subjectId, 1, h.wasCorrect FROM AnswerHistoryEntity h CROSS JOIN QuestionEntity q ON q.id = h.questionId
WHERE h.answeredAt >= ?1 AND h.answeredAt < ?2
UNION ALL
SELECT COALESCE(q.subjectId, ''), 1, h.wasCorrect
  FROM QuestionMovedEntity m
  CROSS JOIN AnsweredQuestionEntity a ON a.questionId = m.questionId
  LEFT JOIN QuestionEntity q ON q.id = m.questionId
  CROSS JOIN AnswerHistoryEntity h ON h.questionId = m.questionId
  WHERE a.subjectId IS NOT COALESCE(q.subjectId, '') AND h.answeredAt >= ?2
UNION ALL
SELECT a.subjectId, -1, -h.wasCorrect
  FROM QuestionMovedEntity m
  CROSS JOIN AnsweredQuestionEntity a ON a.questionId = m.questionId
  LEFT JOIN QuestionEntity q ON q.id = m.questionId
  CROSS JOIN AnswerHistoryEntity h ON h.questionId = m.questionId
  WHERE a.subjectId IS NOT COALESCE(q.subjectId, '') AND h.answeredAt >= ?2
