SELECT COUNT(*) FROM QuestionEntity
