SELECT SettingEntity.key, SettingEntity.value FROM SettingEntity
