SELECT id, subjectId, licenses FROM QuestionEntity
