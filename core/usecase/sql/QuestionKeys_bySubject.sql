SELECT id, subjectId, licenses FROM QuestionEntity
WHERE subjectId = ?
