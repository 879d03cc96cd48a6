SELECT CAST(strftime('%w', datetime(answeredAt, ?)) AS INTEGER) AS dow,
       CAST(strftime('%H', datetime(answeredAt, ?)) AS INTEGER) AS hour,
       COUNT(*)                                                           AS answered
FROM AnswerHistoryEntity
WHERE answeredAt >= ?
GROUP BY dow, hour
