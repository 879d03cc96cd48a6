DELETE FROM AnswerHistoryEntity WHERE id IN (
  SELECT id FROM AnswerHistoryEntity WHERE answeredAt < ? LIMIT ?)
