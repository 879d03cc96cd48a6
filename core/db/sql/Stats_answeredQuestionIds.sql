-- Every question id with an answer, in id order, as the tallies count them.
SELECT questionId FROM AnsweredQuestionEntity ORDER BY questionId
