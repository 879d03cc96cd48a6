SELECT rowid FROM QuestionEntity WHERE id = ?
