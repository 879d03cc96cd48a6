-- The questions of the licence ?1 (every question when NULL) by id, off the
-- narrow id index: kept by the statistics per state of the question table.
SELECT id, subjectId FROM QuestionEntity
WHERE ?1 IS NULL OR instr(',' || licenses || ',', ',' || ?1 || ',') > 0
ORDER BY id
