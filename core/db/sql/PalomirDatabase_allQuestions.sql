SELECT QuestionEntity.id, QuestionEntity.subjectId, QuestionEntity.translations, QuestionEntity.correctIndex, QuestionEntity.licenses, QuestionEntity.imageRef, QuestionEntity.explanation, QuestionEntity.difficulty, QuestionEntity.isFree
FROM QuestionEntity
