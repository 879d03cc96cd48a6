SELECT COUNT(*) FROM QuestionEntity
WHERE instr(',' || licenses || ',', ',' || ? || ',') > 0
