SELECT EXISTS (SELECT 1 FROM QuestionKeySnapshotEntity)
