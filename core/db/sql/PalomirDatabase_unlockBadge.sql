INSERT OR IGNORE INTO UnlockedBadgeEntity(badgeId, unlockedAt) VALUES (?, ?)
