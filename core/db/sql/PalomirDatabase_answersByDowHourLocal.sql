SELECT CAST(substr(slot, 1, 1) AS INTEGER) AS dow,
       CAST(substr(slot, 2, 2) AS INTEGER) AS hour,
       COUNT(*)                             AS answered
FROM (SELECT strftime('%w%H', answeredAt, ?) AS slot
      FROM AnswerHistoryEntity
      WHERE answeredAt >= ?)
GROUP BY slot
