INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses, imageRef, explanation, difficulty, isFree)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)
