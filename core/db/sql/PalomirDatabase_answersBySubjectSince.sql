SELECT q.subjectId                                 AS subjectId,
       COUNT(*)                                    AS answered,
       CAST(SUM(h.wasCorrect) AS INTEGER)          AS correct
FROM AnswerHistoryEntity h
JOIN QuestionEntity q INDEXED BY QuestionEntity_id_subject_licenses ON q.id = h.questionId
WHERE h.answeredAt >= ?
GROUP BY q.subjectId
