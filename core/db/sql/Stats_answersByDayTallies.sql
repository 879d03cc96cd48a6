-- Answers per local day off the quarter-hour tallies: the rows from ?1 (the
-- since text) up to ?2 (the quarter-hour edge after it, "YYYY-MM-DDTHH:MM",
-- UTC) one by one, every quarter from ?2 on as one row. Only for offsets
-- (?3, the modifier) of whole quarter hours, where no quarter spans two days.
SELECT day, SUM(n) AS answered, CAST(SUM(c) AS INTEGER) AS correct
FROM (
  SELECT date(answeredAt, ?3) AS day, 1 AS n, wasCorrect AS c
  FROM AnswerHistoryEntity WHERE answeredAt >= ?1 AND answeredAt < ?2
  UNION ALL
  SELECT date(quarter, ?3), answered, correct FROM AnswerQuarterEntity WHERE quarter >= ?2
)
GROUP BY day
HAVING SUM(n) > 0
ORDER BY day ASC
