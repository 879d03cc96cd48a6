DELETE FROM QuestionEntity
