DELETE FROM GameStateEntity
