SELECT date(answeredAt, ?)                         AS day,
       COUNT(*)                                    AS answered,
       CAST(SUM(wasCorrect) AS INTEGER)            AS correct
FROM AnswerHistoryEntity
WHERE answeredAt >= ?
GROUP BY day
ORDER BY day ASC
