SELECT subjectId, COUNT(*) AS total FROM QuestionEntity
WHERE instr(',' || licenses || ',', ',' || ? || ',') > 0
GROUP BY subjectId
