SELECT subjectId, COUNT(*) AS total FROM QuestionEntity GROUP BY subjectId
