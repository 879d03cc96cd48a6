SELECT rowid FROM QuestionEntity LIMIT 1
