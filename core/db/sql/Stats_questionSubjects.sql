-- Every stored question's subject, grouped by subject: read off the narrow
-- subject index the coverage counts also walk, so one stays in the cache.
SELECT subjectId, id FROM QuestionEntity ORDER BY subjectId
