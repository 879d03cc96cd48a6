DELETE FROM UnlockedBadgeEntity WHERE badgeId NOT LIKE 'theme-%'
