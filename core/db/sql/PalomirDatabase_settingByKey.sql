SELECT value FROM SettingEntity WHERE key = ?
