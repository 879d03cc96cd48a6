DELETE FROM QuestionEntity WHERE isFree = 0
