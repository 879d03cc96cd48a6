SELECT badgeId, unlockedAt FROM UnlockedBadgeEntity
WHERE badgeId NOT LIKE 'theme-%'
ORDER BY unlockedAt DESC, badgeId ASC
