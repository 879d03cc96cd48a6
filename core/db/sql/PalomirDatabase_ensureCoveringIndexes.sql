-- Narrow copies of the columns the round-start key reads and the statistics
-- joins need, so they never read the question texts (all seven languages)
-- or step from the history index back into the table.
CREATE INDEX IF NOT EXISTS QuestionEntity_subject_id_licenses ON QuestionEntity(subjectId, id, licenses);

CREATE INDEX IF NOT EXISTS QuestionEntity_id_subject_licenses ON QuestionEntity(id, subjectId, licenses);

CREATE INDEX IF NOT EXISTS AnswerHistoryEntity_answeredAt_wasCorrect_questionId ON AnswerHistoryEntity(answeredAt, wasCorrect, questionId);
