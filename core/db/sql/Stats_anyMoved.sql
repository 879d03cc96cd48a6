-- Whether any question waits for its tallies to be moved.
SELECT EXISTS (SELECT 1 FROM QuestionMovedEntity)
