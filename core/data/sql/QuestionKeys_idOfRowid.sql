SELECT id FROM QuestionEntity WHERE rowid = ?
