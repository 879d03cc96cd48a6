-- Every answer, as the quarter-hour tallies count them.
SELECT COALESCE(SUM(answered), 0) FROM AnswerQuarterEntity
