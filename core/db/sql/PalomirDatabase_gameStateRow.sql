SELECT GameStateEntity.id, GameStateEntity.totalXp, GameStateEntity.totalAnswered, GameStateEntity.totalCorrect, GameStateEntity.gems, GameStateEntity.bestStreak, GameStateEntity.dailyStreak, GameStateEntity.lastPlayedDay, GameStateEntity.todayXp, GameStateEntity.dailyGoalXp, GameStateEntity.powerUpFreeze, GameStateEntity.powerUpFifty, GameStateEntity.powerUpDoubleXp
FROM GameStateEntity
WHERE id = 0
