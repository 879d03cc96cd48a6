SELECT id, keys, (SELECT MAX(id) FROM QuestionKeySnapshotEntity) FROM QuestionKeySnapshotEntity ORDER BY id
