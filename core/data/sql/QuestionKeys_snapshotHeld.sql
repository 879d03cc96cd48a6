SELECT EXISTS (SELECT 1 FROM QuestionKeySnapshotEntity WHERE id = 1 AND substr(keys, 1, 8) = ?)
