-- Whether the triggers that keep the answer tallies are all there.
SELECT COUNT(*) = 6 FROM sqlite_master WHERE type = 'trigger' AND name IN
  ('AnswerHistoryEntity_tally_insert', 'AnswerHistoryEntity_tally_delete', 'AnswerHistoryEntity_tally_update',
   'QuestionEntity_tally_insert', 'QuestionEntity_tally_delete', 'QuestionEntity_tally_update')
