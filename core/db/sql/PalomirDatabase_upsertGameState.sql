INSERT OR REPLACE INTO GameStateEntity(id, totalXp, totalAnswered, totalCorrect, gems, bestStreak, dailyStreak, lastPlayedDay, todayXp, dailyGoalXp, powerUpFreeze, powerUpFifty, powerUpDoubleXp)
VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
